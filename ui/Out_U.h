// The result window: the code of every state, the coding quality, and saving them.
#pragma once

#include "Form.h"
#include "Services.h"

#include <QStringList>
#include <memory>

namespace Ui {
class TOut_form;
}

class TOut_form : public Form {
    Q_OBJECT

public:
    explicit TOut_form(Services& services, QWidget* parent = nullptr);
    ~TOut_form() override;

    // Replaces the list by the lines and the quality field by the text.
    void showCodes(const QStringList& lines, const QString& qualityText);
    // The list's lines as they are shown.
    QStringList codeLines() const;

public slots:
    // "Закрыть": back to the main window.
    void Button1Click();
    // "Сохранить": saves the codes and the quality as a Windows-1251 result file.
    void Button2Click();
    // The help button: this window's help topic.
    void SBHelpClick();

private:
    std::unique_ptr<Ui::TOut_form> ui;
    Services& services_;
};
