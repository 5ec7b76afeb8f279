// GUI images and screen quads: the transformation and the material's texture transform.
uniform mat4 worldViewProj;
uniform vec4 mTextureRotate;      // cos, sin, scale u, scale v
uniform vec4 mTextureTranslation; // offset u, offset v, seconds
varying vec2 uv0;
varying vec4 vertexColour;

void main()
{
    vec2 uv = gl_MultiTexCoord0.xy;
    uv0 = vec2(uv.x * mTextureRotate.x - uv.y * mTextureRotate.y, uv.x * mTextureRotate.y + uv.y * mTextureRotate.x)
              * mTextureRotate.zw
          + mTextureTranslation.xy;
    vertexColour = gl_Color;
    gl_Position = worldViewProj * gl_Vertex;
}
