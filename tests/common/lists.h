#pragma once
// Lists of numbers as a test compares them. Qt 6.4 compares two empty lists
// of numbers, one of them never allocated, by handing memcmp a null pointer,
// which the sanitizer build reports; a std::vector compares them without
// one, and GoogleTest prints its items.

#include <QList>
#include <vector>

template <typename T>
std::vector<T> items(const QList<T> &list)
{
    return std::vector<T>(list.begin(), list.end());
}
