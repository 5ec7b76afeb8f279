#pragma once

// Reading and writing a class instance's variables and triggers by name or by id, for gameplay
// code. Missing classes, objects or variables give 0, false or no effect, silently: callers ask
// for optional parts of a class.

#include <irrTypes.h>

class ClassObject;
class VariableObject;

VariableObject* findVariableObject(ClassObject* owner, const irr::c8* name);
// An object-id variable reads 1 when it names an object, else 0; other variables their value;
// no variable reads 0.
irr::f32 readVariableFloat(VariableObject* variable);
// The same for the class's variable of that name.
irr::f32 getVariableFloat(ClassObject* owner, const irr::c8* name);
// The same for the variable of that id inside the class; 0 when the id names no variable.
irr::f32 getObjectFloatById(ClassObject* owner, irr::s32 id);
void setVariableFloat(ClassObject* owner, const irr::c8* name, irr::f32 value);
// Computed variables (timers, closest objects) refresh now.
void updateVariable(ClassObject* owner, const irr::c8* name);
// True when the value equals exactly and the variable changed in this tick or the previous one.
bool isVariableEqual(ClassObject* owner, const irr::c8* name, irr::f32 value);
bool isTriggerFlagSet(ClassObject* owner, irr::s32 id);
// The tick in which the trigger's condition rose.
bool isTriggerConditionJustMet(ClassObject* owner, irr::s32 id);
void runTriggerById(ClassObject* owner, irr::s32 id);
