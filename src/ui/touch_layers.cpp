// The hit-test layers of touch input (touch_layers.h): their ordered list and the test of a
// point against it.
#include "touch_layers.h"

#include <array>
#include <cstddef>
#include <mutex>

#include "frame/crt.h"
#include "platform/trace.h"

namespace ui {

namespace {

// Keeps the registered layers in one array sorted by ascending order, with no two sharing an
// order, and asks them one after another until one takes the point. Registration changes the
// shared list under a mutex. Readers work on a copy taken under the same mutex, so a layer's test
// runs unlocked and can itself register a layer without a deadlock.
constexpr size_t kMaxLayers = 16;
struct LayerList {
    std::array<TouchLayer, kMaxLayers> layers{};
    size_t count = 0;
};

std::mutex layers_lock;
LayerList layer_list;

LayerList current_layers() {
    std::lock_guard guard(layers_lock);
    return layer_list;
}

}  // namespace

TouchLayer RegisterTouchLayer(const TouchLayer& layer) {
    if (!FRAME_CHECK(layer.test != nullptr && layer.name != nullptr)) return TouchLayer{};
    std::lock_guard guard(layers_lock);
    auto& list = layer_list;
    size_t at = 0;
    while (at < list.count && list.layers[at].order < layer.order) ++at;
    if (at < list.count && list.layers[at].order == layer.order) {
        const TouchLayer replaced = list.layers[at];
        list.layers[at] = layer;
        return replaced;
    }
    if (!FRAME_CHECK(list.count < kMaxLayers)) return TouchLayer{};
    // Shifts from the end down so that no entry is overwritten before it has moved: with orders
    // 10, 30, 40 and 20 arriving, 40 moves, then 30, leaving place 1 free.
    for (size_t i = list.count; i > at; --i) list.layers[i] = list.layers[i - 1];
    list.layers[at] = layer;
    ++list.count;
    return TouchLayer{};
}

std::vector<std::string> TouchLayerNames() {
    const LayerList list = current_layers();
    std::vector<std::string> names;
    for (size_t i = 0; i < list.count; ++i) names.emplace_back(list.layers[i].name);
    return names;
}

int TouchHitTest(int x, int y, KeyHit* hit, bool traced) {
    const LayerList list = current_layers();
    for (size_t i = 0; i < list.count; ++i) {
        int code = -1;
        if (!list.layers[i].test(x, y, &code, hit)) continue;
        if (traced) plat::trace("touch", "layer %s %d", list.layers[i].name, code);
        return code;
    }
    return -1;
}

}  // namespace ui
