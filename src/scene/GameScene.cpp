#include "scene/GameScene.hpp"

#include "audio/AudioManager.hpp"
#include "platform/Graphics.hpp"
#include "platform/Scene.hpp"
#include "platform/SceneObject.hpp"
#include "presentation/Menu.hpp"
#include "services/RemoteConfigManager.hpp"
#include "session/GameManager.hpp"

namespace qvr {

void BuildGameScene(Scene& scene) {
    // Created first so that its creation step publishes Instance before anyone reads the settings.
    scene.CreateObject("RemoteConfig").AddComponent<RemoteConfigManager>();

    auto& audio = scene.CreateObject("AudioManager");
    audio.AddComponent<AudioManager>();

    auto& canvas = scene.CreateObject("Canvas");
    auto& bg = scene.CreateObject("Background", &canvas);
    auto& bgImage = bg.AddComponent<Image>();
    bgImage.fill = Image::Fill::VerticalGradient;
    bgImage.size = {1080, 1920};
    bgImage.blocksPointer = false;
    bgImage.sortingOrder = -100;

    auto& menuObject = scene.CreateObject("Menu", &canvas);
    auto& menu = menuObject.AddComponent<Menu>();

    auto& gmObject = scene.CreateObject("GameManager");
    auto& gm = gmObject.AddComponent<GameManager>();
    gm.bgGradient = RefTo(bgImage);
    gm.menu = RefTo(menu);
}

}  // namespace qvr
