// The sky: drawn at the far plane. The vertex colour carries the face's diffuse colour with
// the object's alpha factor already applied.
uniform mat4 mWorldViewProj;
uniform vec4 mTextureRotate;
uniform vec4 mTextureTranslation;
varying vec3 direction;
varying vec2 uv0;
varying vec4 tint;
#ifdef USE_INSTANCING
// What is the same over the whole dome is worked out once per vertex, not per pixel: the
// daylight (0 at night, 1 by day) and the direction in the moon's frame (across, up, towards
// it), which is linear in the direction and so interpolates exactly.
uniform float mPad1; // the time of day, 0 to 1 from midnight
varying float daylight;
varying vec3 moonFrame;
#endif

void main()
{
    direction = gl_Vertex.xyz;
    tint = gl_Color;
    vec2 uv = gl_MultiTexCoord0.xy;
    uv0 = vec2(uv.x * mTextureRotate.x - uv.y * mTextureRotate.y, uv.x * mTextureRotate.y + uv.y * mTextureRotate.x)
              * mTextureRotate.zw
          + mTextureTranslation.xy;
    vec4 position = mWorldViewProj * gl_Vertex;
    gl_Position = position.xyww;
#ifdef USE_INSTANCING
    float angle = 6.2831853 * mPad1;
    daylight = clamp(0.5 - cos(angle), 0.0, 1.0);
    // The moon stands highest at midnight, opposite the sun, a little off the meridian so its
    // frame never folds.
    vec3 moon = normalize(vec3(sin(angle), cos(angle), 0.25));
    vec3 right = normalize(cross(vec3(0.0, 1.0, 0.0), moon));
    vec3 up = cross(moon, right);
    moonFrame = vec3(dot(direction, right), dot(direction, up), dot(direction, moon));
#endif
}
