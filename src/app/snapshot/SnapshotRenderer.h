#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <filesystem>
#include <vector>

#include "core/panel/Rect2D.h"

class QWidget;

namespace brimlet {

class AppServices;
class BrimletViewModel;

// The snapshot mode: renders the 52 sample screens of the panel into PNG
// files from sample data in a scratch data folder, with the preferences in a
// suite of their own and the service container built but never started.
namespace SnapshotRenderer {

// The cut-out every sample panel hangs from.
inline constexpr Size2D brimletSize{185, 32};
// Renderer scenes and window scenes alike are drawn at this scale.
inline constexpr double scale = 2;
inline constexpr std::string_view suiteName = "app.brimletbrimlet.snapshots";
inline constexpr std::string_view sampleScreenshotsFolder = "SampleScreenshots";

// The whole mode, from the process's arguments to its exit status.
int run(int argc, char** argv);

// One panel picture (backdrop, panel, cut-out mark) written as PNG to `file`;
// false when nothing could be drawn or written.
bool render(BrimletViewModel& vm, AppServices& services, bool inWindow, const QString& file);
// The view hosted in a borderless window far off every screen, after four
// rounds of layout and 0.15 s of events; a null image when it drew nothing.
QImage captureInWindow(QWidget* view, QSize size);

// Three gradient pictures written into SampleScreenshots of the data folder;
// the files written, in order.
std::vector<std::filesystem::path> sampleScreenshots(const std::filesystem::path& dataFolder);
// A 300 × 300 cover for the sample track.
QImage sampleArtwork();

}  // namespace SnapshotRenderer

}  // namespace brimlet
