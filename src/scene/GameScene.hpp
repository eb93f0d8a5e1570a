// Builds the game scene: the one entry point front-ends use.
#pragma once

namespace qvr {

class Scene;

// Every object the game scene starts with, wired together. Used for the first load and for reloads.
void BuildGameScene(Scene& scene);
// The build's store flavour and test-ad switch, chosen by the front-end before the first load.
void ConfigureStoreFlavor(bool cafebazaar, bool testAds);
// Whether the scene answers landings, losses and new bests with its effects (on unless switched off; the
// first-steps hint stays either way).
void ConfigureEffects(bool on);
bool EffectsOn();

}  // namespace qvr
