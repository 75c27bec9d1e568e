#include "tools/DeweyTable.h"

#include <cmath>

DeweyTable::DeweyTable()
{
    const QList<QPair<const char*, QList<const char*>>> names = {
        {"Generalities",
         {"Bibliographies & Catalogs", "Library & Information Sciences", "General Encyclopedic Works", "Unassigned",
          "General Serials & Indexes", "General Organizations & Museology", "News Media, Journalism, Publishing",
          "General Collections", "Manuscripts & Rare Books"}},
        {"Philosophy & Psychology",
         {"Metaphysics", "Epistemology, Causation, Humankind", "Paranormal Phenomena", "Specific Philosophical Schools",
          "Psychology", "Logic", "Ethics (Moral Philosophy)", "Ancient, Medieval, Oriental Philosophy",
          "Modern Western Philosophy"}},
        // 210 and 550 carry the names the published summary of the classification gives them, in the edition
        // whose names the rest of this table uses ("Generalities", "Paranormal Phenomena").
        {"Religion",
         {"Philosophy & Theory of Religion", "Bible", "Christian Theology", "Christian Moral & Devotional Theology",
          "Christian Orders & Local Churches", "Christian Social Theology", "Christian Church History",
          "Christian Denominations & Sects", "Other and Comparative Religions"}},
        {"Social Sciences",
         {"General Statistics", "Political Science", "Economics", "Law", "Public Administration",
          "Social Services; Associations", "Education", "Commerce, Communications, Transport",
          "Customs, Etiquette, Folklore"}},
        {"Language",
         {"Linguistics", "English & Old English", "Germanic Languages", "Romance Languages",
          "Italian, Romanian, Rhaeto-Romanic", "Spanish & Portuguese Languages", "Italic Languages",
          "Hellenic Languages", "Other Languages"}},
        {"Natural Sciences & Mathematics",
         {"Mathematics", "Astronomy & Allied Sciences", "Physics", "Chemistry & Allied Sciences", "Earth Sciences",
          "Paleontology, Paleozoology", "Life Sciences", "Botanical Sciences", "Zoological Sciences"}},
        {"Technology (Applied Sciences)",
         {"Medical Sciences", "Engineering & Allied Sciences", "Agriculture", "Home Economics & Family Living",
          "Management & Auxiliary Services", "Chemical Engineering", "Manufacturing", "Manufacture for Specific Uses",
          "Buildings"}},
        {"Arts",
         {"Civic & Landscape Art", "Architecture", "Plastic Arts", "Drawing & Decorative Arts", "Painting & Paintings",
          "Graphic Arts", "Photography & Photographs", "Music", "Recreational & Performing Arts"}},
        {"Literature & Rhetoric",
         {"American Literature in English", "English and Old English Literature", "Literatures of Germanic Languages",
          "Literatures of Romance Languages", "Italian, Romanian, Rhaeto-Romanic", "Spanish & Portuguese Literatures",
          "Italic Literatures", "Hellenic Literatures", "Literatures of Other Languages"}},
        {"Geography & History",
         {"Geography & Travel", "Biography, Genealogy, Insignias", "History of the Ancient World",
          "General History of Europe", "General History of Asia & Far East", "General History of Africa",
          "General History of North America", "General History of South America", "General History of Other Areas"}},
    };
    for (int n = 0; n < names.size(); ++n) {
        MainClass mainClass;
        mainClass.lowerBound = 100 * n;
        mainClass.upperBound = mainClass.lowerBound + 99;
        mainClass.name = QString::fromUtf8(names[n].first);
        for (const char* division : names[n].second)
            mainClass.divisions << QString::fromUtf8(division);
        m_classes << mainClass;
    }
}

std::optional<QString> DeweyTable::Lookup(const QString& text) const
{
    bool isNumber = false;
    const double number = text.trimmed().toDouble(&isNumber);
    if (!isNumber || !std::isfinite(number) || number < 0 || number >= 1000)
        return std::nullopt;
    // Halves go to the even neighbour: 530.5 is 530, 531.5 is 532.
    const int whole = static_cast<int>(std::nearbyint(number));
    for (const MainClass& mainClass : m_classes) {
        if (whole < mainClass.lowerBound || whole > mainClass.upperBound)
            continue;
        const int division = (whole - mainClass.lowerBound) / 10;
        if (division >= 1 && division <= mainClass.divisions.size())
            return mainClass.name + QStringLiteral(": ") + mainClass.divisions[division - 1];
        return mainClass.name;
    }
    // 999.5 rounds to 1000, which no class holds.
    return std::nullopt;
}

int DeweyTable::Number(int classIndex, int division) const
{
    return m_classes.value(classIndex).lowerBound + 10 * division;
}
