#pragma once
// The Windows headers as this folder includes them: lean, without the min and max macros, and
// without the MessageBox macro, which would rename the program's own MessageBox class in every
// file that sees it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef MessageBox
