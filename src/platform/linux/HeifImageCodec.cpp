/*
 * Forwards each call to a function table that the "heif" backend module hands out. Without a table
 * the answers are false, a null image or an invalid size.
 */
#include "platform/linux/HeifImageCodec.h"

#include "platform/linux/BackendModule.h"
#include "platform/linux/LibHeifCodec.h"

namespace brimlet::HeifImageCodec {

namespace {

// libheif and its decoders load with the first picture that needs them.
const LibHeifCodecFunctions* codec() {
    // Looked up on the first call only; a null result is kept too, so a failed lookup is not
    // repeated.
    static const LibHeifCodecFunctions* functions = [] {
        auto* get = BackendModule::function<const LibHeifCodecFunctions*()>("heif", "brimlet_heif_codec");
        return get ? get() : nullptr;
    }();
    return functions;
}

}  // namespace

bool isHeif(const QString& path) {
    const auto* c = codec();
    return c && c->isHeif(path);
}

QImage read(const QString& path) {
    const auto* c = codec();
    return c ? c->read(path) : QImage();
}

QSize size(const QString& path) {
    const auto* c = codec();
    return c ? c->size(path) : QSize();
}

bool write(const QImage& image, const QString& path, int quality) {
    const auto* c = codec();
    return c && c->write(image, path, quality);
}

}  // namespace brimlet::HeifImageCodec
