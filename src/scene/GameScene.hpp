// Builds the game scene: the one entry point front-ends use.
#pragma once

namespace qvr {

class Scene;

// Every object the game scene starts with, wired together. Used for the first load and for reloads.
void BuildGameScene(Scene& scene);

}  // namespace qvr
