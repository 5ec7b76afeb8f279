// The sky: drawn at the far plane.
uniform mat4 mWorldViewProj;
uniform vec4 mTextureRotate;
uniform vec4 mTextureTranslation;
varying vec3 direction;
varying vec2 uv0;

void main()
{
    direction = gl_Vertex.xyz;
    vec2 uv = gl_MultiTexCoord0.xy;
    uv0 = vec2(uv.x * mTextureRotate.x - uv.y * mTextureRotate.y, uv.x * mTextureRotate.y + uv.y * mTextureRotate.x)
              * mTextureRotate.zw
          + mTextureTranslation.xy;
    vec4 position = mWorldViewProj * gl_Vertex;
    gl_Position = position.xyww;
}
