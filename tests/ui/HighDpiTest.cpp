// The dialog at a scale factor of 2: the artwork drawn from its SVG at the device pixel ratio,
// not a small picture enlarged. Its own program, since the factor is fixed when Qt starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "adapter/BusAdapter.h"
#include "tests/support/PortEnvironment.h"
#include "ui/AboutBox.h"
#include "ui/UtilityDlg.h"

namespace vorn::ui::test {
namespace {

constexpr qreal kScale = 2;

void ExpectPicturesDrawnAtTheScreensPixels(QWidget& dialog) {
    int pictures = 0;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        const QPixmap pixmap = label->pixmap();
        if (pixmap.isNull()) {
            continue;
        }
        ++pictures;
        EXPECT_EQ(pixmap.devicePixelRatio(), kScale);
        EXPECT_EQ(pixmap.size(), (pixmap.deviceIndependentSize() * kScale).toSize());
        // Drawn at this resolution, an edge inside the picture is one device pixel wide: the
        // picture holds colours that an enlarged one, made of 2 x 2 blocks, would not.
        const QImage image = pixmap.toImage();
        bool finerThanBlocks = false;
        for (int y = 0; y + 1 < image.height() && !finerThanBlocks; y += 2) {
            for (int x = 0; x + 1 < image.width() && !finerThanBlocks; x += 2) {
                finerThanBlocks = image.pixel(x, y) != image.pixel(x + 1, y) ||
                                  image.pixel(x, y) != image.pixel(x, y + 1);
            }
        }
        EXPECT_TRUE(finerThanBlocks) << "an enlarged picture";
    }
    EXPECT_GT(pictures, 0);
}

TEST(HighDpi, TheArtworkIsDrawnAtTheDevicePixelRatio) {
    ASSERT_EQ(qApp->devicePixelRatio(), kScale);
    vorn::test::PortEnvironment ports;  // every COMn missing
    CBusAdapter adapter;
    CUtilityDlg dlg(adapter);
    ExpectPicturesDrawnAtTheScreensPixels(dlg);
    CAboutBox about;
    ExpectPicturesDrawnAtTheScreensPixels(about);
}

}  // namespace
}  // namespace vorn::ui::test

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
