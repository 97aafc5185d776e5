/*
 * Builds the services and windows, links them to one another and shows the start window. A
 * QApplication must exist first, since the constructor installs an event filter on it and creates
 * widgets.
 */
#include "Program.h"

#include "In_u.h"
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
    // If the file fails to load, the toolkit's texts stay untranslated. The application does not
    // take ownership, so the translator must stay alive while it is in use.
    if (translator.load(QStringLiteral("qtbase_ru"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);
}

Program::Program()
    : store_(std::make_unique<tcoder::Store>()), services_{*store_, boxes_, chooser_, help_,
                                                           localeDecimalSeparator()} {
    qApp->installEventFilter(&helpKeys_);
    // The start window first: creating it finds the help file, before any other window.
    form2_ = std::make_unique<TForm2>(services_);
    // Created before the four windows below, which take it as their parent.
    main_ = std::make_unique<TMain_form>(services_);
    in_ = std::make_unique<TIn_form>(services_, main_.get());
    error_ = std::make_unique<TError_form>(services_, main_.get());
    out_ = std::make_unique<TOut_form>(services_, main_.get());
    creators_ = std::make_unique<TF_Creators>(services_, main_.get());
    presenter_ = std::make_unique<WindowPresenter>(*out_, *error_);

    // These links are plain pointers; Program keeps the ownership.
    main_->setEditor(in_.get());
    main_->setPresenter(presenter_.get());
    main_->setAuthorsWindow(creators_.get());
    form2_->setMainWindow(main_.get());
}

// Defined here because the unique_ptr members need the complete window types to delete them.
Program::~Program() = default;

void Program::start() {
    form2_->show();
}
