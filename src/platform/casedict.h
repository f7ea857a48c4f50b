#pragma once
// An insertion-ordered dictionary of text keys to text values whose keys
// match without regard to letter case. The first spelling of a key is kept.
// Area records, default attributes, tag tokens and map records use it.
//
// Keys match as names in markup do (casekey.h): an ASCII letter in either
// case, every other character only itself; a UTF-8 key stands for the text
// QString::fromUtf8 makes of it. Most records hold a few keys, and a lookup
// walks them; a record of more keys keeps an index of them by their form in
// lower case, so that building and reading a record of n keys costs about n
// steps, not n * n.

#include "platform/casekey.h"

#include <QAnyStringView>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class CaseDict {
public:
    using Entry = std::pair<QString, QString>;

    CaseDict() = default;
    CaseDict(std::initializer_list<Entry> init);
    CaseDict(const CaseDict &o);
    CaseDict(CaseDict &&o) noexcept = default;
    CaseDict &operator=(const CaseDict &o);
    CaseDict &operator=(CaseDict &&o) noexcept = default;
    ~CaseDict() = default;

    // Takes the entries as they are, without looking for repeated keys: for
    // readers that build many dictionaries whose keys they know to differ
    // (without regard to letter case).
    static CaseDict fromDistinctEntries(std::vector<Entry> &&entries)
    {
        CaseDict d;
        d.m_entries = std::move(entries);
        d.indexIfLarge();
        return d;
    }

    bool hasKey(QAnyStringView key) const { return indexOf(key) >= 0; }
    // The value under key, or fallback when there is none.
    QString value(QAnyStringView key, const QString &fallback = QString()) const;
    // The value under key, or an empty text, without copying it: for readers
    // of many records that only look.
    const QString &valueRef(QAnyStringView key) const;
    // Sets the value; a new key goes to the end, an existing one keeps its place and spelling.
    void setValue(const QString &key, const QString &value);
    // Removes the key; true when it was there.
    bool remove(QAnyStringView key);
    void clear()
    {
        m_entries.clear();
        m_index.reset();
    }
    void reserve(int n) { m_entries.reserve(size_t(n)); }

    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    // Keys and values in insertion order.
    QStringList keys() const;
    QStringList values() const;
    const QString &keyAt(int i) const { return m_entries[size_t(i)].first; }
    const QString &valueAt(int i) const { return m_entries[size_t(i)].second; }
    // Sets the value of the entry at position i (0 <= i < count()).
    void setValueAt(int i, const QString &value) { m_entries[size_t(i)].second = value; }
    void setValueAt(int i, QString &&value) { m_entries[size_t(i)].second = std::move(value); }
    const std::vector<Entry> &entries() const { return m_entries; }
    // Position of the key in insertion order, -1 when absent.
    int indexOf(QAnyStringView key) const;

    bool operator==(const CaseDict &o) const { return m_entries == o.m_entries; }

    // Records of more keys than this keep an index.
    static constexpr int kLinearMost = 16;

private:
    // indexOf for a key in UTF-16 or Latin-1.
    template <class Key>
    int find(Key key) const;
    void indexIfLarge();

    std::vector<Entry> m_entries;
    std::unique_ptr<casekey::Index> m_index;  // positions of all keys, while count() > kLinearMost
};
