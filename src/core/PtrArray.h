#pragma once
// Growable array of pointers {data, capacity, count}, the storage of the shader, declaration and
// material tables. Entries are untyped; the owner knows what they point to and frees them.
#include <cstdint>

class PtrArray {
 public:
  PtrArray() = default;
  ~PtrArray();
  PtrArray(const PtrArray&) = delete;
  PtrArray& operator=(const PtrArray&) = delete;

  // Moves the entries into fresh storage of the given capacity; a smaller capacity keeps only
  // the first entries. Returns false (the array unchanged) when the storage cannot be allocated.
  bool Reserve(int32_t capacity);
  // Appends an entry, doubling the capacity when the array is full. False when it cannot grow.
  bool Append(void* entry);
  // Frees the storage; the array is then empty with capacity 0.
  void Free();
  // Forgets the entries but keeps the storage.
  void Clear() { count_ = 0; }

  void* At(int32_t index) const { return data_[index]; }
  void Set(int32_t index, void* entry) { data_[index] = entry; }
  void** Data() const { return data_; }
  int32_t Capacity() const { return capacity_; }
  int32_t Count() const { return count_; }

 private:
  void** data_ = nullptr;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
};
