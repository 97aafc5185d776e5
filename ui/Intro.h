// The start window: the course's title, the way into the program and the way out.
#pragma once

#include "Form.h"
#include "Services.h"

#include <memory>

namespace Ui {
class TForm2;
}

class TForm2 : public Form {
    Q_OBJECT

public:
    explicit TForm2(Services& services, QWidget* parent = nullptr);
    ~TForm2() override;

    // The window OK opens; start-up sets it once the main window exists.
    void setMainWindow(QDialog* mainWindow) { mainWindow_ = mainWindow; }

public slots:
    // "√OK" (a label): hides the start window and shows the main window until it closes.
    void Button1Click();
    // "Отмена" (a label): ends the program.
    void LbCancelClick();

private:
    std::unique_ptr<Ui::TForm2> ui;
    QDialog* mainWindow_ = nullptr;
};
