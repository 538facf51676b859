// A small window on the toolkit the program is built on, standing in for
// the program where the desktop test support itself is checked: it opens
// maximised with a white, framed sheet in its middle, opens the toolkit's
// own file dialog on "o" and a message box on "m", and ends with exit code 0
// on Esc or when its window is closed.
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QWidget>

namespace {

class StandIn : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // A sheet 200 x 300 pixels inside a one-pixel black frame, as the
        // preview draws its paper.
        const int left = width() / 2 - 100, top = height() / 2 - 150;
        painter.fillRect(left, top, 200, 300, Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(left - 1, top - 1, 201, 301);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            close();
        } else if (event->key() == Qt::Key_O) {
            QString chosen = QFileDialog::getOpenFileName(this, "Open", QString(), QString(), nullptr,
                                                          QFileDialog::DontUseNativeDialog);
            setWindowTitle("Stand-in " + chosen);
        } else if (event->key() == Qt::Key_M) {
            QMessageBox::information(this, "Stand-in", "File does not exist");
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    StandIn window;
    window.setWindowTitle("Stand-in");
    window.showMaximized();
    return application.exec();
}
