#include "gameplay/BlorvinObject.h"

using namespace irr;

// ---- least behaviour until the attributes land ----

const PropertyTable& BlorvinObject::properties() { return CharacterObject::properties(); }
void BlorvinObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    CharacterObject::serializeAttributes(out, options);
}
void BlorvinObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    CharacterObject::chooseAttributesToWrite(filter, options);
}
void BlorvinObject::setUpperLegSize(s32 size) { m_upperLegSize = size; }
void BlorvinObject::setLowerLegSize(s32 size) { m_lowerLegSize = size; }
void BlorvinObject::setUpperArmSize(s32 size) { m_upperArmSize = size; }
void BlorvinObject::setLowerArmSize(s32 size) { m_lowerArmSize = size; }
void BlorvinObject::setBiteSize(s32 size) { m_biteSize = size; }
const c8* BlorvinObject::getSlotAttribute(s32 slot) const
{
    return slot >= 0 && slot < BPS_COUNT ? m_parts[static_cast<size_t>(slot)].attributeText.c_str() : "";
}
void BlorvinObject::setSlotAttribute(s32, const c8*) {}
void BlorvinObject::setRandomPart(const c8*) {}
void BlorvinObject::setForceLosePart(bool) {}
