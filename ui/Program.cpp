/*
 * Builds the program's objects and joins them before any window is shown. The constructor makes
 * the services, then the windows, then the presenter, and then links them to the main window;
 * start shows the start window.
 */
#include "Program.h"

#include "Accessible.h"
#include "In_u.h"
#include "InstallDir.h"
#include "Intro.h"
#include "Main.h"
#include "Out_U.h"
#include "Presenter.h"
#include "Store.h"
#include "UAbout.h"
#include "err.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace {

QString localeDecimalSeparator() {
    return QLocale().decimalPoint();
}

} // namespace

void installRussianTranslation(QApplication& app, QTranslator& translator) {
    // The application does not own the translator, so the caller must keep it alive; if loading
    // fails, nothing is installed.
    if (translator.load(QStringLiteral("qtbase_ru"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);
}

// Outside any namespace, as the resource system wants it.
void prepareWindows() {
    Q_INIT_RESOURCE(pictures);
    installAccessibleInterfaces();
}

void findHelpFile(HelpRequests& help) {
    help.setHelpFile(ProgramHelpFile());
}

// services_ refers to the store, boxes, chooser and help instead of copying them, so those members
// must stay declared before it.
Program::Program()
    : store_(std::make_unique<tcoder::Store>()), services_{*store_, boxes_, chooser_, help_,
                                                           localeDecimalSeparator()} {
    qApp->installEventFilter(&helpKeys_);
    // The help file before any window, so that every window's first request finds it.
    findHelpFile(help_);
    form2_ = std::make_unique<TForm2>(services_);
    main_ = std::make_unique<TMain_form>(services_);
    in_ = std::make_unique<TIn_form>(services_, main_.get());
    error_ = std::make_unique<TError_form>(services_, main_.get());
    out_ = std::make_unique<TOut_form>(services_, main_.get());
    creators_ = std::make_unique<TF_Creators>(services_, main_.get());
    presenter_ = std::make_unique<WindowPresenter>(*out_, *error_);

    // The editor and the authors window need the main window as their parent, so it is built first
    // and gets them here as plain pointers; Program keeps the ownership.
    main_->setEditor(in_.get());
    main_->setPresenter(presenter_.get());
    main_->setAuthorsWindow(creators_.get());
    form2_->setMainWindow(main_.get());
}

Program::~Program() = default;

void Program::start() {
    form2_->show();
}
