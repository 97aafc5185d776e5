// The program as start-up builds it: one store, the platform services, and the six
// windows, created hidden in a fixed order and kept until the program ends.
#pragma once

#include "Dialogs.h"
#include "HelpViewer.h"
#include "Services.h"

#include <QTranslator>
#include <memory>

class QApplication;
class TError_form;
class TF_Creators;
class TForm2;
class TIn_form;
class TMain_form;
class TOut_form;
class WindowPresenter;

namespace tcoder {
struct Store;
}

// The toolkit's own texts (standard buttons, file dialogs) in Russian, like the rest.
void installRussianTranslation(QApplication& app, QTranslator& translator);

// Before any window exists: the pictures compiled into the window library made known to the
// toolkit, and the accessible interfaces of the program's own controls installed.
void prepareWindows();
// Points every later help request at the program's help file (ProgramHelpFile).
void findHelpFile(HelpRequests& help);

class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Shows the start window in its place; the program ends when it finishes.
    void start();

    tcoder::Store& store() { return *store_; }
    HelpViewer& help() { return help_; }
    TForm2& Form2() { return *form2_; }
    TMain_form& Main_form() { return *main_; }
    TIn_form& In_form() { return *in_; }
    TError_form& Error_form() { return *error_; }
    TOut_form& Out_form() { return *out_; }
    TF_Creators& F_Creators() { return *creators_; }

private:
    // Destroyed in reverse: the windows parented to the main window go before it, and the
    // services after every window.
    std::unique_ptr<tcoder::Store> store_;
    HelpViewer help_;
    QtMessageBoxes boxes_{help_};
    QtFileChooser chooser_;
    Services services_;
    HelpKeyFilter helpKeys_{help_};
    std::unique_ptr<TForm2> form2_;
    std::unique_ptr<TMain_form> main_;
    std::unique_ptr<TIn_form> in_;
    std::unique_ptr<TError_form> error_;
    std::unique_ptr<TOut_form> out_;
    std::unique_ptr<TF_Creators> creators_;
    std::unique_ptr<WindowPresenter> presenter_;
};
