// The HEIF module: libheif, loaded with the first HEIF picture.
#include "platform/linux/LibHeifCodec.h"

extern "C" __attribute__((visibility("default"))) const brimlet::LibHeifCodecFunctions* brimlet_heif_codec() {
    using namespace brimlet;
    static const LibHeifCodecFunctions functions{&LibHeifCodec::isHeif, &LibHeifCodec::read, &LibHeifCodec::size,
                                                 &LibHeifCodec::write};
    return &functions;
}
