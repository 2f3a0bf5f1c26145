// The Qt Multimedia module: the camera and the sound server's output, loaded
// with the mirror's first start or the first ambient sound.
#include "platform/linux/QtAudioSinkOutput.h"
#include "platform/linux/QtCameraSource.h"

extern "C" __attribute__((visibility("default"))) brimlet::CameraSource* brimlet_make_camera_source() {
    return new brimlet::QtCameraSource();
}

extern "C" __attribute__((visibility("default"))) brimlet::AudioOutput* brimlet_make_audio_output() {
    return new brimlet::QtAudioSinkOutput();
}
