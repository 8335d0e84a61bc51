#include "window/form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    Form1 window;
    const QByteArray port = qgetenv("QUORVEL_PORT");
    window.setDevicePath(port.isEmpty() ? QByteArray("/dev/ttyS0") : port);
    window.show();
    return app.exec();
}
