// A bare Qt dialog with as many controls as the operator's window, shown once and ended: the
// floor the program's start-up beyond the search is measured against.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kButtons = 12;
constexpr int kEdits = 8;
constexpr int kLabels = 4;
constexpr int kRowHeight = 24;
constexpr int kColumnWidth = 140;

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("bare"));
    for (int i = 0; i < kButtons; ++i) {
        (new QPushButton(QStringLiteral("Button %1").arg(i), &dialog))
            ->setGeometry(0, i * kRowHeight, kColumnWidth, kRowHeight);
    }
    for (int i = 0; i < kEdits; ++i) {
        (new QLineEdit(&dialog))
            ->setGeometry(kColumnWidth, i * kRowHeight, kColumnWidth, kRowHeight);
    }
    for (int i = 0; i < kLabels; ++i) {
        (new QLabel(QStringLiteral("Label %1").arg(i), &dialog))
            ->setGeometry(2 * kColumnWidth, i * kRowHeight, kColumnWidth, kRowHeight);
    }
    dialog.setFixedSize(3 * kColumnWidth, kButtons * kRowHeight);
    dialog.show();
    QTimer::singleShot(0, &dialog, &QDialog::reject);
    dialog.exec();
    return 0;
}
