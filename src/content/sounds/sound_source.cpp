/*
 * Adapts the recipe functions to the device's sound source interface and hands the device one
 * shared adapter.
 */
#include "content/sounds/sound_source.h"

#include "content/sounds/sound_recipes.h"
#include "platform/device/sound_source.h"

namespace sounds {
namespace {

class RecipeSounds final : public device::SoundSource {
public:
    std::vector<std::string> soundNames() const override {
        return {effectNames().begin(), effectNames().end()};
    }
    std::vector<float> makeSound(std::string_view name, int sampleRate) const override {
        return synthesizeEffect(name, sampleRate);
    }
};

} // namespace

void installSoundSource() {
    // Static, because the device is given a pointer to it that must stay valid after this call.
    static const RecipeSounds recipes;
    device::setSoundSource(&recipes);
}

} // namespace sounds
