/*
 * Builds the six dialogs over one shared store, finds one by object name and brings it up ready
 * for keys. The table is filled first, so the main window already has three rows when mpShowRes()
 * runs.
 */
#include "AllWindows.h"

#include "ModalAnswerer.h"

AllWindows::AllWindows() {
    setTable(ts.store, {{1, 2, 5}, {2, 3, 3}, {3, 1, 1}});
    ts.store.StateCount = 3;
    ts.store.CodeLen = 2;
    main.setPresenter(&presenter);
    main.mpShowRes();
}

QList<QDialog*> AllWindows::all() {
    return {&start, &main, &editor, &error, &out, &authors};
}

QDialog* AllWindows::byName(const QString& objectName) {
    for (QDialog* w : all())
        if (w->objectName() == objectName)
            return w;
    return nullptr;
}

bool AllWindows::open(QDialog* window) {
    // Refreshed at each opening and before show(), so the editor starts from what Table holds now.
    if (window == &editor)
        ts.store.WorkTable = ts.store.Table;
    window->show();
    window->activateWindow();
    // Keys go to the focus widget of the application's active window.
    return waitActive(window) && waitUntil([window] { return window->isActiveWindow(); });
}
