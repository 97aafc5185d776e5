#include "Intro.h"
#include "Look.h"
#include "NativeFile.h"
#include "Program.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What the toolkit says while it opens the display, held back: when no display can be
// opened it would end the program with abort() and advice to reinstall it.
struct HeldMessage {
    QtMsgType type;
    std::string category, text;
};
std::vector<HeldMessage> held;
QtMessageHandler toolkitHandler = nullptr;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        const std::string category = context.category ? context.category : "";
        held.push_back({type, category == "default" ? "" : category, text.toStdString()});
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("tcoder: the program needs a graphical display and none is set (DISPLAY); "
                   "without a screen, start it as: xvfb-run tcoder\n",
                   stderr);
    } else {
        // A display was named: what the toolkit found may tell why it failed.
        for (const HeldMessage& m : held)
            std::fprintf(stderr, "%s%s%s\n", m.category.c_str(), m.category.empty() ? "" : ": ",
                         m.text.c_str());
        std::fprintf(stderr,
                     "tcoder: the program needs a graphical display and cannot open \"%s\"; "
                     "without a screen, start it as: xvfb-run tcoder\n",
                     display.isEmpty() ? qgetenv("WAYLAND_DISPLAY").constData()
                                       : display.constData());
    }
    std::fflush(stderr);
    std::_Exit(1);
}

// Hands what was held back on as if it had come now.
void releaseMessages() {
    qInstallMessageHandler(toolkitHandler);
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.c_str());
        toolkitHandler(m.type, context, QString::fromStdString(m.text));
    }
    held.clear();
}

} // namespace

int main(int argc, char** argv) {
    tcoder::IgnoreFileSizeSignal();
    toolkitHandler = qInstallMessageHandler(holdMessage);
    QApplication app(argc, argv);
    releaseMessages();
    // The program ends when the start window does, not when some window happens to be
    // the last one visible (the start window is hidden while the main window is open).
    app.setQuitOnLastWindowClosed(false);
    QTranslator russian;
    installRussianTranslation(app, russian);

    prepareWindows();
    look::prepareLook();
    app.setWindowIcon(QIcon(QStringLiteral(":/pictures/tcoder.png")));
    Program program;
    QObject::connect(&program.Form2(), &QDialog::finished, &app, &QCoreApplication::quit);
    program.start();
    return app.exec();
}
