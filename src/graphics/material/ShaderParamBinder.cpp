/*
 * Gives the base binder its pool release, plus default Get, Set and Write that do nothing and
 * return 0; only material-group binders override them.
 */
#include "graphics/material/ShaderParamBinder.h"

#include "graphics/material/ShaderParamBinderPool.h"

void ShaderParamBinder::Release() { ShaderParamBinderPool::Instance().Free(handle); }

int32_t ShaderParamBinder::Get(int32_t, float*, int32_t) const { return 0; }

int32_t ShaderParamBinder::Set(int32_t, const float*, int32_t) { return 0; }

int32_t ShaderParamBinder::Write(int, uint64_t*) const { return 0; }
