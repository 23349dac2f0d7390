#ifndef READFAILURE_H
#define READFAILURE_H

#include "ZVImageConvert.h"

#include <QMetaType>

// The reader's failure kinds as a data column, declared once for the tests that share a source.
Q_DECLARE_METATYPE(ZVImageConvert::ReadFailure)

#endif // READFAILURE_H
