#pragma once

#include "scene/AttributeValue.h"
#include "scene/PropertyDescriptor.h"

#include <irrString.h>

// Combining a value with an object's bound property and writing the result back: numbers,
// colours and vectors per component; texts so that expression lists and tag lists never gain
// a duplicate and lose an entry cleanly. A property whose name contains "Tags" is a tag list.
// An empty property is left alone; kinds without a rule are set to the value.

// current + value.
void addToProperty(const AttributeValue& value, const PropertyRef& property, PropertyValueKind kind);
// current - value.
void subtractFromProperty(const AttributeValue& value, const PropertyRef& property, PropertyValueKind kind);
// The value in front of the current text (string and expression kinds); other kinds add.
void prependAttributeValue(const AttributeValue& value, const PropertyRef& property, PropertyValueKind kind);
// The text without every "," + value, then every ", " + value, then every remaining value.
irr::core::stringc removeTextOccurrences(const irr::c8* text, const irr::c8* value);
