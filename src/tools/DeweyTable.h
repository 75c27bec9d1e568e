#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The ten main classes of the Dewey Decimal Classification with their nine named divisions each, and the
// lookup of a class number's subject. Class n (1 to 10) spans 100 × (n − 1) to that + 99; division d (1 to 9)
// spans lower bound + 10 × d to that + 9; the first ten numbers of a class belong to the class alone.
class DeweyTable
{
public:
    struct MainClass {
        int lowerBound = 0;
        int upperBound = 0;
        QString name;
        QStringList divisions; // divisions 1 to 9
    };

    DeweyTable();

    const QList<MainClass>& Classes() const { return m_classes; }

    // The subject a typed class number stands for: the class name, with ": " and the division name when the
    // number falls in a division. Nothing for text that is not a number, and for numbers below 0 or from 1000 on.
    std::optional<QString> Lookup(const QString& text) const;

    // The number a tree choice stands for: a class's lower bound (division 0) or that of one of its divisions.
    int Number(int classIndex, int division = 0) const;

private:
    QList<MainClass> m_classes;
};
