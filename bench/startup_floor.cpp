// The floor bench/measure_startup.sh holds Quorvel's start-up against: a
// plain Qt Widgets window of Form1's size with a 397x317 image plot, a line
// edit, a button captioned in Chinese (so the CJK font loads as in Quorvel)
// and a pseudo-terminal opened as a serial port. Its first paint is traced
// by the same lines as Quorvel's (QUORVEL_TRACE_FIRST_PAINT).
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSerialPort>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <pty.h>

class FirstPaintTrace : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [] {
                timespec now {};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::fprintf(stderr, "first-paint %lld\n", now.tv_sec * 1000000000LL + now.tv_nsec);
            });
        }
        return false;
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(8850 / 15, 6315 / 15);
    QImage image(397, 317, QImage::Format_RGB32);
    image.fill(Qt::black);
    QLabel plot(&window);
    plot.setPixmap(QPixmap::fromImage(image));
    plot.setGeometry(96, 40, 401, 321);
    QLineEdit edit(&window);
    edit.setGeometry(512, 72, 73, 25);
    QPushButton button(QString::fromUtf8("串口连接"), &window);
    button.setGeometry(512, 208, 73, 25);
    int master = -1;
    int slave = -1;
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return 1;
    QSerialPort port(QString::fromLocal8Bit(name));
    if (!port.open(QIODevice::ReadWrite))
        return 1;
    FirstPaintTrace firstPaint;
    if (qEnvironmentVariableIsSet("QUORVEL_TRACE_FIRST_PAINT"))
        window.installEventFilter(&firstPaint);
    window.show();
    return app.exec();
}
