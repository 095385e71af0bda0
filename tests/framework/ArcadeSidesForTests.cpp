// The arcade's side records with their bridge, for tests that see the battle's names of the
// entry states and so cannot include the arcade's.
#include "arcade/ArcadeBridge.h"
#include "arcade/PlayerEntryState.h"

void InstallArcadeSides() { PlayerEntryState::Instance().Install(new ArcadeBridge, 0); }
void ReleaseArcadeSides() { PlayerEntryState::Instance().Release(); }
