#pragma once

// The condition on an attribute of the objects an expression names, and its tag watch.
void registerAttributeCondition();
