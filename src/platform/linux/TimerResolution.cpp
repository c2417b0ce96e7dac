/*
 * Both special members are defaulted, so constructing or destroying the object makes no timer
 * request here.
 */
#include "platform/TimerResolution.h"

TimerResolution::TimerResolution() = default;

TimerResolution::~TimerResolution() = default;
