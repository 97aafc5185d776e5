// What a screen reader is told while a student works by keyboard: the accessibility events the
// windows send, recorded as the toolkit hands them to a reader, and turned into what a reader
// says of them: the window and its own text when the focus enters it, the focused control's
// name and value, the line a caret reaches, a spin edit's new value. The focus is always told
// before anything the control does on taking it.
#include "AllWindows.h"
#include "Dialogs.h"
#include "HelpContexts.h"
#include "HelpViewer.h"
#include "ModalAnswerer.h"
#include "TableFile.h"
#include "WindowTestMain.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

struct Heard {
    QAccessible::Event type;
    QPointer<QObject> object;
    QString said;
};

std::vector<Heard>* heard = nullptr;
// Where the reader's focus is: the window, and the object it follows there (a control, or a
// part of one such as a table's cell), known as a reader knows it, by its identity.
QPointer<QWidget> lastWindow;
QAccessible::Id lastFocus = 0;

QString valueOf(QAccessibleInterface* iface) {
    if (QAccessibleTextInterface* text = iface->textInterface()) {
        int start = 0, end = 0;
        return text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end)
            .trimmed();
    }
    return iface->text(QAccessible::Value).trimmed();
}

QString nameAndValue(QAccessibleInterface* iface) {
    const QString name = iface->text(QAccessible::Name).trimmed();
    if (iface->role() == QAccessible::Link)
        return name + QStringLiteral(" (ссылка)");
    const QString value = valueOf(iface);
    return value.isEmpty() || value == name ? name : name + QStringLiteral(": ") + value;
}

// The reader follows the focus, into file dialogs too, which are the toolkit's and not
// recorded here. It says nothing new of what it said last of the same object: a focus it
// already follows, a caret still on the same line, a value it told.
void record(QAccessibleEvent* event) {
    QObject* object = event->object();
    auto* widget = qobject_cast<QWidget*>(object);
    QAccessibleInterface* iface = event->accessibleInterface();
    if (!heard || !widget || !iface)
        return;
    const QAccessible::Event type = event->type();
    const QAccessible::Id id = QAccessible::uniqueId(iface);
    if (qobject_cast<QFileDialog*>(widget->window())) {
        if (type == QAccessible::Focus) {
            lastWindow = widget->window();
            lastFocus = id;
        }
        return;
    }
    // A focus on another object (or on the same one made anew) is told again, whatever it
    // says.
    const auto say = [&](const QString& said) {
        if (type == QAccessible::Focus || heard->empty() || heard->back().object != object ||
            heard->back().said != said)
            heard->push_back({type, object, said});
    };
    if (type == QAccessible::Focus) {
        if (id == lastFocus)
            return;
        lastFocus = id;
        if (widget->window() != lastWindow) {
            lastWindow = widget->window();
            QAccessibleInterface* window = QAccessible::queryAccessibleInterface(lastWindow);
            // A message box is an alert, read whole as it opens: its title and its text.
            const QString description = window->role() == QAccessible::AlertMessage
                                            ? window->text(QAccessible::Value).trimmed()
                                            : window->text(QAccessible::Description);
            heard->push_back(
                {type, object,
                 window->text(QAccessible::Name).trimmed() +
                     (description.isEmpty() ? QString() : QStringLiteral(" — ") + description)});
        }
        say(nameAndValue(iface));
    } else if (type == QAccessible::NameChanged && widget == lastWindow) {
        say(iface->text(QAccessible::Name).trimmed());
    } else if (type == QAccessible::ValueChanged && widget->hasFocus()) {
        say(QStringLiteral("= ") +
            static_cast<QAccessibleValueChangeEvent*>(event)->value().toString());
    } else if ((type == QAccessible::TextCaretMoved || type == QAccessible::TextSelectionChanged) &&
               widget->hasFocus() && iface->textInterface()) {
        // A caret that moves in the focused text while the reader follows another object (a
        // link of it) brings the reader back to the text, without a word.
        if (id != lastFocus)
            lastFocus = id;
        else if (!(heard->back().object == object && heard->back().said == nameAndValue(iface))) {
            say(valueOf(iface));
        }
    }
}

// What was said, in order, and whether nothing a control does on taking the focus reached the
// reader before the focus itself.
QStringList saidIn(const std::vector<Heard>& events) {
    QStringList spoken;
    for (const Heard& h : events)
        spoken << h.said;
    spoken.removeAll(QString());
    return spoken;
}

bool focusToldFirst(const std::vector<Heard>& events) {
    QObject* focused = nullptr;
    for (const Heard& h : events) {
        if (h.type == QAccessible::Focus)
            focused = h.object;
        else if (h.type != QAccessible::NameChanged && h.object != focused) {
            qInfo().noquote() << "before its focus:" << h.said;
            return false;
        }
    }
    return true;
}

// A step of the student's: a key, or a text typed over the focused field's.
void act(QWidget* window, const QString& step) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    if (step.startsWith(QLatin1String("type "))) {
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(target, step.mid(5));
    } else {
        const QKeySequence key(step);
        QTest::keyClick(target, Qt::Key(key[0].key()), key[0].keyboardModifiers());
    }
}

} // namespace

class TstSpoken : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowsAsTheyAreHeard_data();
    void windowsAsTheyAreHeard();
    void helpTopicsFromTheButtons_data();
    void helpTopicsFromTheButtons();
    void keysBackAfterFileDialogs_data();
    void keysBackAfterFileDialogs();
    void altReachesTheMenuBarThroughAReader();
};

void TstSpoken::initTestCase() {
    // As a screen reader would, where the platform has no bridge to one (offscreen).
    QPlatformAccessibility* platform =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!platform)
        QSKIP("this platform has no accessibility");
    QAccessible::installUpdateHandler(record);
    platform->setActive(true);
}

void TstSpoken::cleanupTestCase() {
    QAccessible::installUpdateHandler(nullptr);
}

void TstSpoken::windowsAsTheyAreHeard_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("said");
    const QString main = QStringLiteral("Кодирование внутренних состояний автомата");
    const QString editor = QStringLiteral("Работа с данными");
    QTest::newRow("start window, read whole")
        << "Form2" << QStringList{}
        << QStringList{"ТИМРА — ОКРАН Кафедра ЖУВЕ Учебный курс ТИМРА кодирование внутренних "
                       "состояний автомата",
                       "OK"};
    QTest::newRow("main window: counts and every line of the table")
        << "Main_form" << QStringList{"Tab", "Tab", "Tab", "Tab", "Tab", "Down", "Down"}
        << QStringList{main,
                       "Исходные данные",
                       "Вычислить",
                       "Количество состояний: 3",
                       "Количество строк в таблице переходов: 3",
                       "Длинна кода: 2",
                       "Таблица переходов автомата: 1  2  5",
                       "2  3  3",
                       "3  1  1"};
    QTest::newRow("editor: the current row, the values the spin edits hold")
        << "In_form"
        << QStringList{"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Up", "Tab", "type 40"}
        << QStringList{editor,
                       "Таблица переходов автомата",
                       "3",
                       "Строка номер: 3",
                       "Помощь",
                       "Пред.",
                       "Добавить",
                       "Удалить",
                       "Исходное состояние: 3",
                       "= 4",
                       "Конечное состояние: 1",
                       "= 4",
                       "= 32"};
    QTest::newRow("editor: the grid silent while a button has the focus")
        << "In_form" << QStringList{"Tab", "Tab", "Tab", "Space"}
        << QStringList{editor, "Таблица переходов автомата", "3", "Строка номер: 3", "Помощь",
                       "Пред."};
    QTest::newRow("editor: the help pop-up takes the focus and gives it back")
        << "In_form" << QStringList{"F1", "Esc"}
        << QStringList{
               editor, "Таблица переходов автомата", "3", editor, "Текст справки: Работа с данными",
               editor, "Таблица переходов автомата", "3"};
    QTest::newRow("help window: links reached by Tab, each topic told as it opens")
        << "Form2" << QStringList{"F1", "Tab", "Tab", "Return", "Alt+Left"}
        << QStringList{"ТИМРА — ОКРАН Кафедра ЖУВЕ Учебный курс ТИМРА кодирование внутренних "
                       "состояний автомата",
                       "OK",
                       "Справка: Заставка",
                       "Текст справки: Заставка",
                       "Основное окно (ссылка)",
                       "Содержание (ссылка)",
                       "Справка: Содержание",
                       "Текст справки: Справка программы ТИМРА",
                       "Справка: Заставка",
                       "Заставка",
                       "Текст справки: Заставка"};
    QTest::newRow("result window: every code and the quality")
        << "Out_form" << QStringList{"Tab", "Tab", "Down", "Down", "Tab"}
        << QStringList{
               "Вывод результатов",        "Закрыть", "Сохранить", "Т-Триггер: 00", "01", "11",
               "Качество кодирования: 1,5"};
    QTest::newRow("encoding-error window, its message read on opening")
        << "Error_form" << QStringList{}
        << QStringList{"Ошибка кодирования — Произошла ошибка кодирования и одно (или несколько) "
                       "состояний не были закодированы. Проверьте правильность входных данных. "
                       "Если данные верны то сохраните результаты работы программы для "
                       "последующего анализа.",
                       "OK"};
    QTest::newRow("authors window, its pictures named")
        << "F_Creators" << QStringList{}
        << QStringList{"Авторы — Программирование. Портрет автора программы. Методика курса. "
                       "Портрет автора методики курса",
                       "Закрыть"};
}

void TstSpoken::windowsAsTheyAreHeard() {
    QFETCH(QString, window);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, said);
    AllWindows all;
    all.out.showCodes({"00", "01", "11"}, QStringLiteral("1,5"));
    HelpViewer help;
    help.setHelpFile(QCoreApplication::applicationDirPath() +
                     QStringLiteral("/../../share/tcoder/Help/Help.hlp"));
    // F1 as the program serves it, with the pop-ups.
    HelpKeyFilter f1(help);
    qApp->installEventFilter(&f1);
    std::vector<Heard> events;
    lastWindow = nullptr;
    lastFocus = 0;
    heard = &events;
    QDialog* w = all.byName(window);
    QVERIFY(all.open(w));
    // What the windows post for later (the grid's current cell) comes before the next key.
    QCoreApplication::sendPostedEvents();
    for (const QString& step : steps) {
        act(w, step);
        // A pop-up and the window it leaves take and give back the keys through the desktop.
        if (step == QLatin1String("F1"))
            QVERIFY(waitFocusWindow(help.popup() ? help.popup() : help.window()));
        else if (step == QLatin1String("Esc"))
            QVERIFY(waitFocusWindow(w));
        QCoreApplication::sendPostedEvents();
    }
    heard = nullptr;
    qApp->removeEventFilter(&f1);

    const QStringList spoken = saidIn(events);
    if (spoken != said)
        qInfo().noquote() << "heard:" << spoken.join(QStringLiteral(" | "));
    QCOMPARE(spoken, said);
    QVERIFY(focusToldFirst(events));
}

void TstSpoken::helpTopicsFromTheButtons_data() {
    QTest::addColumn<QString>("focused"); // the control that has the focus
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("said");
    const QStringList start{"Справка: Заставка", "Текст справки: Заставка"};
    const QStringList contents{"Справка: Содержание", "Текст справки: Справка программы ТИМРА"};
    QTest::newRow("Назад") << "HelpBack"
                           << "Space" << start;
    QTest::newRow("Вперёд") << "HelpForward"
                            << "Space" << contents;
    QTest::newRow("Содержание") << "HelpContents"
                                << "Space" << contents;
    QTest::newRow("Alt+Left on Закрыть") << "HelpClose"
                                         << "Alt+Left" << start;
}

// A topic opened while a button of the help window has the focus is told as one the text
// opens: as a new document, from its first line, once.
void TstSpoken::helpTopicsFromTheButtons() {
    QFETCH(QString, focused);
    QFETCH(QString, key);
    QFETCH(QStringList, said);
    HelpViewer help;
    help.setHelpFile(QCoreApplication::applicationDirPath() +
                     QStringLiteral("/../../share/tcoder/Help/Help.hlp"));
    // Visited: the start window's topic, the main window's, the contents; shown: the main
    // window's, so that both arrows go somewhere.
    help.showTopic(nullptr, tcoder::help::StartWindow);
    QWidget* w = help.window();
    QVERIFY(waitFocusWindow(w));
    emit help.browser()->anchorClicked(QUrl(QStringLiteral("#20")));
    QTest::mouseClick(named<QAbstractButton>(w, "HelpContents"), Qt::LeftButton);
    QTest::mouseClick(named<QAbstractButton>(w, "HelpBack"), Qt::LeftButton);
    QCOMPARE(help.currentTopic(), QStringLiteral("20"));
    auto* button = named<QAbstractButton>(w, focused.toLatin1().constData());
    button->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), button);
    QCoreApplication::sendPostedEvents();
    std::vector<Heard> events;
    lastWindow = w;
    lastFocus = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(button));
    heard = &events;
    act(w, key);
    QCoreApplication::sendPostedEvents();
    heard = nullptr;
    const QStringList spoken = saidIn(events);
    if (spoken != said)
        qInfo().noquote() << "heard:" << spoken.join(QStringLiteral(" | "));
    QCOMPARE(spoken, said);
    QVERIFY(focusToldFirst(events));
    // The keys are where the reader reads: Down reads on.
    QCOMPARE(QApplication::focusWidget(), help.browser());
}

void TstSpoken::keysBackAfterFileDialogs_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed"); // the name typed into the dialog; empty: Esc
    QTest::addColumn<bool>("fails");    // an error box follows the dialog
    QTest::newRow("open, a table read") << "Alt+L"
                                        << "table.prs" << false;
    QTest::newRow("open, a file that cannot be opened") << "Alt+L"
                                                        << "missing.prs" << true;
    QTest::newRow("open, cancelled") << "Alt+L"
                                     << "" << false;
    QTest::newRow("save") << "Alt+S"
                          << "saved.prs" << false;
}

// Once a file dialog has closed (and the error box after it, when one comes), the window that
// opened it has the keys again, and a reader is told so with the control that has them.
void TstSpoken::keysBackAfterFileDialogs() {
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(bool, fails);
    QTemporaryDir dir;
    QFile table(dir.filePath(QStringLiteral("table.prs")));
    tcoder::RowTable rows{};
    rows[1] = {1, 2, 5};
    QVERIFY(table.open(QIODevice::WriteOnly) &&
            table.write(tcoder::TableFileBytes(1, 2, rows)) > 0);
    table.close();
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    TestServices ts;
    QtFileChooser files;
    QtMessageBoxes boxes(ts.help);
    Services services{ts.store, boxes, files, ts.help, QStringLiteral(",")};
    TMain_form main(services);
    setTable(ts.store, {{1, 2, 5}, {2, 3, 3}});
    main.mpShowRes();
    main.show();
    main.activateWindow();
    QVERIFY(waitFocusWindow(&main));
    ModalAnswerer dialog(
        [&](QWidget* modal) {
            auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            WAIT_VERIFY(name->hasFocus());
            if (typed.isEmpty()) {
                QTest::keyClick(name, Qt::Key_Escape);
                return;
            }
            typeText(name, typed);
            QTest::keyClick(name, Qt::Key_Return);
        },
        key == QLatin1String("Alt+L") ? QStringLiteral("odPerStat") : QStringLiteral("sdPerStat"));
    ModalAnswerer box([](QWidget* modal) { QVERIFY(clickBoxButton(modal, QMessageBox::Ok)); },
                      QStringLiteral("MessageBox"));
    std::vector<Heard> events;
    lastWindow = &main;
    lastFocus =
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(QApplication::focusWidget()));
    heard = &events;
    act(&main, key);
    QVERIFY(waitFocusWindow(&main));
    QCoreApplication::sendPostedEvents();
    heard = nullptr;
    QDir::setCurrent(before);
    QVERIFY(dialog.answered());
    QCOMPARE(box.answered(), fails);
    QStringList spoken;
    for (const Heard& h : events)
        spoken << h.said;
    QVERIFY2(spoken.size() >= 2, qPrintable(spoken.join(QStringLiteral(" | "))));
    QCOMPARE(spoken.contains(QStringLiteral("Ошибка — Ошибка открытия файла")), fails);
    QCOMPARE(spoken.mid(spoken.size() - 2),
             QStringList({"Кодирование внутренних состояний автомата", "Исходные данные"}));
}

// A screen reader on the desktop bus sees each key before the program: the toolkit holds the
// key back from the window and hands it a copy once the reader has let it through, here after
// the whole key. The menu bar has taken Alt from the key itself by then; the copies must not
// take it back out.
void TstSpoken::altReachesTheMenuBarThroughAReader() {
    struct ReaderFirst : QObject {
        std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QKeyEvent>>> held;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
                !event->spontaneous() || !watched->isWindowType())
                return false;
            const auto* key = static_cast<QKeyEvent*>(event);
            held.emplace_back(watched, std::make_unique<QKeyEvent>(key->type(), key->key(),
                                                                   key->modifiers(), key->text()));
            return true;
        }
        void letThrough() {
            for (auto& [target, copy] : held)
                if (target)
                    QCoreApplication::postEvent(target, copy.release());
            held.clear();
            QCoreApplication::sendPostedEvents();
        }
    } reader;
    AllWindows all;
    QVERIFY(all.open(&all.main));
    auto* bar = all.main.findChild<QMenuBar*>();
    qApp->installEventFilter(&reader);
    QTest::keyClick(all.main.windowHandle(), Qt::Key_Alt, Qt::AltModifier);
    reader.letThrough();
    QCOMPARE(QApplication::focusWidget(), bar);
    QTest::keyClick(all.main.windowHandle(), Qt::Key_Right);
    reader.letThrough();
    qApp->removeEventFilter(&reader);
    QCOMPARE(bar->activeAction()->text(), QStringLiteral("Помощь"));
}

WINDOW_TEST_MAIN(TstSpoken)
#include "tst_spoken.moc"
