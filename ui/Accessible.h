// What a screen reader is told about the program's own controls, beyond what the toolkit
// tells of its own: the accessible interfaces of the controls it does not know, installed
// once at start-up before any window exists.
#pragma once

void installAccessibleInterfaces();

class QTextBrowser;
class QWidget;

// A read-only text (a list, the help) gets a keyboard caret, which a screen reader follows line
// by line, whenever one is listening; without one the keys scroll it, and no caret shows.
void caretWhileReaderListens(QWidget* textView);

// A help text's link that Tab has just selected is told as the focused part of the text.
void tellLinkReached(QTextBrowser* text);
// A shown window tells its new title (the help window its new topic).
void tellRetitled(QWidget* window);
// A focused help text that shows another topic tells it, as a new focus.
void tellTopicShown(QTextBrowser* text);
