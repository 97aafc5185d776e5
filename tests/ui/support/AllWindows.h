// Every window as start-up creates it, on one set of recording services.
#pragma once

#include "In_u.h"
#include "Intro.h"
#include "Main.h"
#include "Out_U.h"
#include "Recorders.h"
#include "UAbout.h"
#include "err.h"

#include <QList>

struct AllWindows {
    TestServices ts;
    RecordingPresenter presenter;
    TForm2 start{ts.services};
    TMain_form main{ts.services};
    TIn_form editor{ts.services};
    TError_form error{ts.services};
    TOut_form out{ts.services};
    TF_Creators authors{ts.services};

    // The main window holds a three-row table and runs on the recording presenter.
    AllWindows();

    QList<QDialog*> all();
    QDialog* byName(const QString& objectName);
    // Shows the window as its opener would (the editor on a copy of the table) and waits
    // until it takes keys; false when it never does.
    bool open(QDialog* window);
};
