/*
 * Holds SettingsLabel to the same pixels and measurements as a stock QLabel. Both labels get the
 * same settings, are rendered over the same background and compared, so the plain label serves as
 * the reference and no expected images are stored. Text and width are then changed after the first
 * drawing, which exposes any layout kept from before. Rich text and mnemonics are compared by
 * their drawing alone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>

#include "app/kit/PanelStyle.h"
#include "app/kit/SettingsLabel.h"

namespace brimlet::test {
namespace {

// The label's own drawing, for the same text, size, font and colour.
template <class Label>
QImage drawn(Label& label) {
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so both images need the same opaque start; the
    // translucent text colours then blend over it alike.
    image.fill(QColor(30, 30, 32));
    // Empty render flags leave out the window background that render draws by default, so the fill
    // above stays visible behind the text.
    label.render(&image, {}, {}, QWidget::RenderFlags());
    return image;
}

// One row of the comparison table; the defaults let a row list only what differs from a plain
// enabled label without wrapping or margin.
struct Case {
    const char* what;
    QString text;
    QSize size;
    Qt::Alignment alignment;
    bool wrap = false;
    bool enabled = true;
    int margin = 0;
};

// Taking the base type sends both labels through exactly the same setter calls, so a difference in
// the images can only come from the labels themselves.
void style(QLabel& label, const Case& c) {
    label.setTextFormat(Qt::PlainText);
    label.setFont(PanelStyle::font(13));
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 153));
    // Must follow the call above, which sets the colour for every group, Disabled included, and
    // would otherwise overwrite this fainter one.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(255, 255, 255, 60));
    label.setPalette(palette);
    label.setAlignment(c.alignment);
    label.setWordWrap(c.wrap);
    label.setEnabled(c.enabled);
    label.setMargin(c.margin);
    label.resize(c.size);
}

TEST(SettingsLabel, DrawsAndMeasuresAsAPlainLabelDoesAndFollowsItsText) {
    const QString long_ =
        "Sounds are made as they play: no files, no loops. Pick one from the speaker button under the focus ring.";
    // The trailing values are wrap, enabled and margin in that order, so the row with a margin has
    // to write out false and true to reach its 4.
    const Case cases[] = {
        {"one line, centred vertically",
         "Play a sound when a session ends",
         {320, 24},
         Qt::AlignLeft | Qt::AlignVCenter},
        {"right aligned", "25 min", {80, 24}, Qt::AlignRight | Qt::AlignVCenter},
        {"centred", "Allowed", {120, 30}, Qt::AlignCenter},
        {"at the bottom", "Features", {200, 28}, Qt::AlignLeft | Qt::AlignBottom},
        {"wrapped over lines", long_, {260, 90}, Qt::AlignLeft | Qt::AlignTop, true},
        {"wrapped and centred", long_, {300, 120}, Qt::AlignLeft | Qt::AlignVCenter, true},
        {"line breaks of its own", "First line\nSecond line", {200, 40}, Qt::AlignLeft | Qt::AlignVCenter},
        {"disabled", "Open Settings", {160, 24}, Qt::AlignLeft | Qt::AlignVCenter, false, false},
        {"with a margin", "Status", {160, 30}, Qt::AlignLeft | Qt::AlignVCenter, false, true, 4},
        {"longer than its box", long_, {120, 20}, Qt::AlignLeft | Qt::AlignVCenter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLabel plain(c.text);
        SettingsLabel kept(c.text);
        style(plain, c);
        style(kept, c);
        EXPECT_EQ(drawn(kept), drawn(plain));
        // Asked at widths other than the label's own, so an answer tied to its current size would
        // show.
        for (int width : {120, 260, 400}) EXPECT_EQ(kept.heightForWidth(width), plain.heightForWidth(width));
        EXPECT_EQ(kept.sizeHint(), plain.sizeHint());

        // Drawn and measured once, then given another text: the new one shows.
        plain.setText(c.text + " and more");
        kept.setText(c.text + " and more");
        EXPECT_EQ(drawn(kept), drawn(plain));
        for (int width : {120, 260, 400}) EXPECT_EQ(kept.heightForWidth(width), plain.heightForWidth(width));

        // And at another width.
        plain.resize(c.size + QSize(40, 0));
        // Only the width changes here: text wrapped for 260 pixels has to be broken again for 300.
        kept.resize(c.size + QSize(40, 0));
        EXPECT_EQ(drawn(kept), drawn(plain));
    }
}

TEST(SettingsLabel, LeavesRichTextAndMnemonicsToTheLabel) {
    QLabel plain, kept;
    SettingsLabel rich;
    // The cast gives both elements the type QLabel*, since a braced list needs a single element
    // type.
    for (QLabel* label : {&plain, static_cast<QLabel*>(&rich)}) {
        label->setTextFormat(Qt::RichText);
        label->setText("<b>Connected</b> &nbsp;2 sessions");
        label->resize(220, 24);
    }
    EXPECT_EQ(drawn(rich), drawn(plain));
    // A label with a buddy reads '&' as a mnemonic.
    QLabel plainBuddy("Tray && AirDrop"), buddy;
    SettingsLabel keptBuddy("Tray && AirDrop");
    for (QLabel* label : {&plainBuddy, static_cast<QLabel*>(&keptBuddy)}) {
        label->setTextFormat(Qt::PlainText);
        // With a buddy set the doubled ampersand is drawn as one, so both labels should show "Tray
        // & AirDrop".
        label->setBuddy(&buddy);
        label->resize(200, 24);
    }
    EXPECT_EQ(drawn(keptBuddy), drawn(plainBuddy));
}

}  // namespace
}  // namespace brimlet::test
