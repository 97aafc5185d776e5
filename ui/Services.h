// What every window gets from start-up: the one store and the platform services.
#pragma once

#include "Dialogs.h"
#include "HelpRequests.h"
#include "Store.h"

#include <QString>

struct Services {
    tcoder::Store& store;
    MessageBoxes& boxes;
    FileChooser& chooser;
    HelpRequests& help;
    QString decimalSeparator; // the user's locale's
};
