#pragma once
// An insertion-ordered dictionary of text keys to text values whose keys
// match without regard to letter case. The first spelling of a key is kept.
// Area records, default attributes, tag tokens and map records use it.

#include <QAnyStringView>
#include <QString>
#include <QStringList>
#include <vector>
#include <utility>

class CaseDict {
public:
    using Entry = std::pair<QString, QString>;

    CaseDict() = default;
    CaseDict(std::initializer_list<Entry> init);
    // Takes the entries as they are, without looking for repeated keys: for
    // readers that build many dictionaries whose keys they know to differ
    // (without regard to letter case).
    static CaseDict fromDistinctEntries(std::vector<Entry> &&entries)
    {
        CaseDict d;
        d.m_entries = std::move(entries);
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
    void clear() { m_entries.clear(); }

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

private:
    std::vector<Entry> m_entries;
};
