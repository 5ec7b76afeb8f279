// The sky: drawn at the far plane. The vertex colour carries the face's diffuse colour with
// the object's alpha factor already applied.
uniform mat4 mWorldViewProj;
uniform vec4 mTextureRotate;
uniform vec4 mTextureTranslation;
varying vec3 direction;
varying vec2 uv0;
varying vec4 tint;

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
}
