// Built only by the test Layers.WrongWayIncludeDoesNotCompile, as part of the core module, which sits below
// the drawing: the include must not be found.
#include "engine/render/DrawList.hpp"
