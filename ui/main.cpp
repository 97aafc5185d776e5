#include "Intro.h"
#include "Look.h"
#include "NativeFile.h"
#include "Program.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    tcoder::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    // The program ends when the start window does, not when some window happens to be
    // the last one visible (the start window is hidden while the main window is open).
    app.setQuitOnLastWindowClosed(false);
    QTranslator russian;
    installRussianTranslation(app, russian);

    look::prepareLook();
    app.setWindowIcon(QIcon(QStringLiteral(":/pictures/tcoder.png")));
    Program program;
    QObject::connect(&program.Form2(), &QDialog::finished, &app, &QCoreApplication::quit);
    program.start();
    return app.exec();
}
