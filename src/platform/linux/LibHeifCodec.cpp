/*
 * Converts pictures between HEIF files and QImage through libheif, keeping no state between calls.
 * Reading and measuring both go through primary(), which fills the caller's context and returns
 * the main image's handle. Raw libheif pointers move into unique_ptrs with matching release
 * functions once a call succeeds, so early returns free them. Failure comes back as false, a null
 * QImage or an invalid QSize.
 */
#include "platform/linux/LibHeifCodec.h"

#include <QFile>
#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace brimlet::LibHeifCodec {

namespace {

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct EncoderRelease {
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleRelease>;
using Image = std::unique_ptr<heif_image, ImageRelease>;
using Encoder = std::unique_ptr<heif_encoder, EncoderRelease>;

bool ok(const heif_error& error) {
    return error.code == heif_error_Ok;
}

// The primary image's handle of a readable HEIF file.
Handle primary(const QString& path, Context& context) {
    context.reset(heif_context_alloc());
    if (!context) return {};
    QByteArray file = QFile::encodeName(path);
    if (!ok(heif_context_read_from_file(context.get(), file.constData(), nullptr))) return {};
    heif_image_handle* handle = nullptr;
    if (!ok(heif_context_get_primary_image_handle(context.get(), &handle))) return {};
    return Handle(handle);
}

}  // namespace

bool isHeif(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray head = file.read(12);
    // Only a definite no is refused. libheif's "maybe" and "unsupported" answers count as HEIF
    // too, so true here does not promise that read() will succeed.
    return head.size() >= 12 &&
           heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size())) !=
               heif_filetype_no;
}

QSize size(const QString& path) {
    Context context;
    // Declared after the context, so the handle is released before the context is freed.
    Handle handle = primary(path, context);
    if (!handle) return {};
    return {heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())};
}

QImage read(const QString& path) {
    Context context;
    Handle handle = primary(path, context);
    if (!handle) return {};
    heif_image* decoded = nullptr;
    // RGBA is asked for even when the picture has no alpha, so the bytes always match
    // Format_RGBA8888 below.
    if (!ok(heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)))
        return {};
    Image image(decoded);
    int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!pixels || width <= 0 || height <= 0) return {};
    QImage out(width, height, QImage::Format_RGBA8888);
    if (out.isNull()) return {};
    // Rows are copied one by one because either side may pad them: stride can exceed width * 4.
    for (int y = 0; y < height; ++y)
        std::memcpy(out.scanLine(y), pixels + size_t(y) * size_t(stride), size_t(width) * 4);
    return out;
}

bool write(const QImage& picture, const QString& path, int quality) {
    if (picture.isNull()) return false;
    Context context(heif_context_alloc());
    if (!context) return false;
    heif_encoder* rawEncoder = nullptr;
    if (!ok(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder))) return false;
    Encoder encoder(rawEncoder);
    heif_encoder_set_lossy_quality(encoder.get(), quality);

    bool alpha = picture.hasAlphaChannel();
    // Both formats store bytes in the order libheif's interleaved chroma expects, so rows can be
    // copied unchanged.
    QImage source = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    heif_image* created = nullptr;
    if (!ok(heif_image_create(source.width(), source.height(), heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &created)))
        return false;
    Image image(created);
    if (!ok(heif_image_add_plane(image.get(), heif_channel_interleaved, source.width(), source.height(), 8)))
        return false;
    int stride = 0;
    uint8_t* pixels = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    if (!pixels) return false;
    // Pixel bytes only, without padding: an opaque picture 10 pixels wide copies 30 bytes a row,
    // though QImage aligns the row to 32.
    size_t rowBytes = size_t(source.width()) * (alpha ? 4 : 3);
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(pixels + size_t(y) * size_t(stride), source.constScanLine(y), rowBytes);
    if (!ok(heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, nullptr))) return false;
    QByteArray file = QFile::encodeName(path);
    // The path is first touched here, so a failure in any earlier step leaves an existing file as
    // it was.
    return ok(heif_context_write_to_file(context.get(), file.constData()));
}

}  // namespace brimlet::LibHeifCodec
