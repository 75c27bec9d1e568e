#pragma once
#include "platform/DbError.h"

class Category;

namespace modDBCreation
{

// Copies a category's definition into another category, in the same catalog file or another one: its
// pictures, singular display name, description, subjects (with their criteria, groupings and nesting) and its
// user columns, never its items. With copyNameAndTitle the target also takes the source's name and title
// column name. Everything is written in one transaction of the target's file: a failure leaves the target as
// it was and says what failed. Columns the target has already (its title column, say) are left as they are.
DbError CopyCategory(Category& source, Category& target, bool copyNameAndTitle);

} // namespace modDBCreation
