/*
 * Release ends the manager through its virtual destructor.
 */
#include "scene/SceneManagerBase.h"

void SceneManagerBase::Release() { delete this; }
