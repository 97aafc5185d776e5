// The authors window, opened from the main window's help menu.
#pragma once

#include "Form.h"
#include "Services.h"

#include <memory>

namespace Ui {
class TF_Creators;
}

class TF_Creators : public Form {
    Q_OBJECT

public:
    explicit TF_Creators(Services& services, QWidget* parent = nullptr);
    ~TF_Creators() override;

public slots:
    // A click on the picture closes the window.
    void Image2Click();

private:
    std::unique_ptr<Ui::TF_Creators> ui;
};
