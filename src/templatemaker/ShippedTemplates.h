#pragma once
#include <vector>

// The category templates that come with the program, as the template maker builds them.
struct ShippedColumn {
    const char* name;
    int type; // column type code
};
struct ShippedSubject {
    const char* name;
    const char* parent; // nullptr: at the top
};
// A query subject with one criterion.
struct ShippedQuery {
    const char* name;
    const char* column;
    int condition; // 1 Contains, 3 Begins With, 4 Equals, 7 Is Greater Than, ...
    const char* value;
};
struct ShippedTemplate {
    const char* name;
    const char* titleColumn;
    const char* singleDisplay;
    const char* description;
    std::vector<ShippedColumn> columns;
    std::vector<ShippedSubject> subjects;
    ShippedQuery query;
};

const std::vector<ShippedTemplate>& ShippedTemplates();
