// What a screen reader is told about the program's own controls, beyond what the toolkit
// tells of its own: the accessible interfaces of the controls it does not know, installed
// once at start-up before any window exists.
#pragma once

void installAccessibleInterfaces();
