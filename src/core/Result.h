#pragma once
// Result codes shared by the whole program: 0 is success, everything else a failure word that
// callers pass on unchanged. Predicates return 1 or 0 instead.
#include <cstdint>

using Result = int32_t;

constexpr Result ResultCode(uint32_t word) { return static_cast<Result>(word); }

constexpr Result kOk = 0;
constexpr Result kErrFailure = ResultCode(0x80000000u);       // general failure
constexpr Result kErrInvalid = ResultCode(0x80000001u);       // invalid argument or state
constexpr Result kErrBadData = ResultCode(0x80000002u);       // bad data, format or configuration
constexpr Result kErrOutOfMemory = ResultCode(0x80000003u);
constexpr Result kErrCorruptHeap = ResultCode(0x80000005u);
constexpr Result kErrOpenFailure = ResultCode(0x81000000u);   // open or buffer failure
constexpr Result kErrWindowFailure = ResultCode(0x80010001u); // window or instance failure

constexpr bool Failed(Result r) { return r != kOk; }
